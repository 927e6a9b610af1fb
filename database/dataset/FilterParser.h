#pragma once
// ADO filter text compiled into a row predicate over a dataset's fields.

#include "database/dataset/DataSet.h"
#include <functional>

namespace tv {

using RowPredicate = std::function<bool(const TDataSet::Row &)>;

// Compiles `text` against the fields of `ds`; throws EDatabaseError for a
// malformed filter or an unknown field. An empty text gives an empty predicate.
RowPredicate CompileFilter(const QString &text, const TDataSet &ds);

// LIKE with "*" and "%" matching any run of characters, case-insensitive.
bool LikeMatch(const QString &text, const QString &pattern);

// Value of `v` in the representation of a field of type `t` (null stays
// null); throws EDatabaseError when it does not convert.
Variant CoerceToField(const Variant &v, FieldType t, int size = 0);

} // namespace tv
