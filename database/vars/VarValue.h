#pragma once
// The current value of a variable. Its four states are kept apart on purpose:
// empty (never set since loading), null (not available: a failed expression),
// a number, or a text (String variables).

#include <QString>

namespace tv {

class TVarValue {
public:
    enum class Kind : quint8 { Empty, Null, Number, Text };

    TVarValue() = default;
    TVarValue(double v) : kind_(Kind::Number), num_(v) {}
    TVarValue(const QString &t) : kind_(Kind::Text), text_(t) {}
    static TVarValue Null() { TVarValue v; v.kind_ = Kind::Null; return v; }
    static TVarValue Empty() { return TVarValue(); }

    Kind kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == Kind::Empty; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsText() const { return kind_ == Kind::Text; }
    // Neither empty nor null.
    bool HasValue() const { return kind_ == Kind::Number || kind_ == Kind::Text; }

    double Number() const { return kind_ == Kind::Number ? num_ : 0.0; }
    const QString &Text() const { return text_; }

    // As a number: empty and null give 0; a text is read with "." as the
    // decimal separator (0 and *ok false when it is no number).
    double ToDouble(bool *ok = nullptr) const;
    // Numbers in general format (FloatToStr), texts as they are; empty and null
    // give an empty text.
    QString ToString() const;

    // Same state and value (empty equals empty, null equals null).
    bool operator==(const TVarValue &o) const;
    bool operator!=(const TVarValue &o) const { return !(*this == o); }

private:
    Kind kind_ = Kind::Empty;
    double num_ = 0.0;
    QString text_;
};

} // namespace tv
