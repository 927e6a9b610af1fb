#pragma once
// The mail queue's one notion of "unsent", used by the main program (which
// starts the mail sender when such rows exist) and by the mail sender (which
// sends them): Processed false or null.

#include <QString>
#include <QVariant>

namespace tv {

// The condition, with the named parameter ":unsent" (bind UnsentEmailValue()).
inline QString UnsentEmailCondition()
{
    return QStringLiteral("(Processed = :unsent or Processed is null)");
}
inline QVariant UnsentEmailValue() { return QVariant(false); }
// The unsent rows, oldest first.
inline QString UnsentEmailQuery()
{
    return QStringLiteral("select * from SentEmail where ") + UnsentEmailCondition() + QStringLiteral(" order by ID");
}

} // namespace tv
