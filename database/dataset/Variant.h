#pragma once
// One field value: null is its own state, distinct from 0, "" and false.

#include "common/DelphiFmt.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <variant>

namespace tv {

class SqlDialect;

enum class FieldType : quint8 {
    Unknown, SmallInt, Integer, Word, Byte, LargeInt, AutoInc,
    Float, Currency, Boolean, String, Memo, DateTime, Blob
};

bool IsIntegerType(FieldType t);   // SmallInt..AutoInc
bool IsFloatType(FieldType t);     // Float, Currency
bool IsTextType(FieldType t);      // String, Memo

class Variant {
public:
    enum class Kind : quint8 { Null, Int, Float, Bool, Text, DateTime, Bytes };

    Variant() = default;
    Variant(int v) : m_(qint64(v)) {}
    Variant(qint64 v) : m_(v) {}
    Variant(double v) : m_(v) {}
    Variant(bool v) : m_(v) {}
    Variant(const QString &v) : m_(v) {}
    Variant(const char *v) : m_(QString::fromUtf8(v)) {}
    Variant(const QByteArray &v) : m_(v) {}
    static Variant fromDateTime(TDateTime v) { Variant r; r.m_ = DT{v}; return r; }
    static Variant null() { return {}; }

    Kind kind() const { return Kind(m_.index()); }
    bool isNull() const { return m_.index() == 0; }

    // Conversions follow Delphi's variant rules: null gives 0, "" or false;
    // text converts with "." as the decimal separator and throws
    // EDatabaseError when it is not a number.
    qint64 toInt() const;
    double toDouble() const;
    bool toBool() const;
    // Numbers as FloatToStr, Booleans "True"/"False", dates as
    // "YYYY-MM-DD HH:NN:SS" (".ZZZ" added when the milliseconds are not 0).
    QString toString() const;
    TDateTime toDateTime() const;
    QByteArray toBytes() const;

    // Same kind and value (null equals null); Int and Float compare by value.
    bool operator==(const Variant &o) const;
    bool operator!=(const Variant &o) const { return !(*this == o); }
    // Total order for sorting: null first, numbers by value, text case-insensitively.
    static int compare(const Variant &a, const Variant &b, bool caseInsensitive = true);

    // Conversion for QtSql bindings (Booleans as 0/1, date-times as the stored
    // text) and results; a field type fixes the kind, and a value that does
    // not convert to it is kept as it came.
    QVariant toQVariant() const;
    // As a statement of that dialect binds it: SQL Server takes date-times as
    // real date-times (SqlDialect::dateTimeValue), never as text.
    QVariant toQVariant(const SqlDialect &dialect) const;
    static Variant fromQVariant(const QVariant &v, FieldType asType = FieldType::Unknown);

private:
    struct DT { double v; bool operator==(const DT &o) const { return v == o.v; } };
    std::variant<std::monostate, qint64, double, bool, QString, DT, QByteArray> m_;
};

} // namespace tv
