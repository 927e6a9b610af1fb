/*
 * Converts a variable's value to a number or a text and compares two values, each time switching
 * on the state and reading just the member that belongs to it. Both conversions use the dot format
 * settings, so a number turned into text can be read back.
 */
#include "database/vars/VarValue.h"
#include "common/DelphiFmt.h"

namespace tv {

double TVarValue::ToDouble(bool *ok) const
{
    if (ok)
        *ok = true;
    switch (kind_) {
    case Kind::Number: return num_;
    case Kind::Text: {
        double d = 0;
        // Surrounding spaces are accepted: " 3.5 " gives 3.5.
        if (TryStrToFloat(text_.trimmed(), d, DotFormatSettings()))
            return d;
        if (ok)
            *ok = false;
        return 0;
    }
    default: return 0;
    }
}

QString TVarValue::ToString() const
{
    switch (kind_) {
    case Kind::Number: return FloatToStr(num_, DotFormatSettings());
    case Kind::Text: return text_;
    default: return {};
    }
}

bool TVarValue::operator==(const TVarValue &o) const
{
    if (kind_ != o.kind_)
        return false;
    switch (kind_) {
    // Two NaN numbers compare unequal.
    case Kind::Number: return num_ == o.num_;
    case Kind::Text: return text_ == o.text_;
    default: return true;
    }
}

} // namespace tv
