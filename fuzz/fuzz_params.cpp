// Fuzzes the ".params" reader behind the curve editor's load: the first
// bytes choose the chart (kind, break points, curves, ranges), the rest is
// the file. A load either replaces the whole table with rows that pass the
// chart's checks or leaves it exactly as it was.

#include "charts/runtime/ParGraf.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

namespace {
class QuietPrompt : public tv::TUserPrompt {
public:
    void ShowMessage(const QString &, Kind) override {}
    bool AskYesNo(const QString &, Kind, bool) override { return false; }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QuietPrompt prompt;
    static bool once = [] {
        tv::SetUserPrompt(&prompt);
        tv::SetErrorInfoReceiver([](const QString &) {});
        return true;
    }();
    (void)once;
    if (size < 3)
        return 0;
    tv::TParGrafSettings s;
    s.Kind = data[0] & 1;
    s.Points = data[1] % 14;
    s.Curves = data[2] % 14;
    s.XCanSame = data[0] & 2;
    if (data[0] & 4) {
        s.YMin = -50;
        s.YMax = 150;
    }
    if (data[0] & 8) {
        s.XMin = 0;
        s.XMax = 100;
    }
    for (int i = 0; i < (s.Points % 13) * ((s.Curves % 13) + 1); ++i)
        s.Values << double(i);
    tv::TParGrafForm form(s);
    form.Open();
    const QList<double> before = tv::ParGrafValues(form.Table());
    const int rowsBefore = form.RowCount();
    QString error;
    const QByteArray text(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    if (form.LoadText(text, QStringLiteral("f.params"), error)) {
        const int expected = form.MaxToresPont + (s.Kind == 0 ? 1 : 0);
        if (form.RowCount() != expected || form.Table().Unread)
            std::abort();
    } else if (error.isEmpty() || form.RowCount() != rowsBefore || tv::ParGrafValues(form.Table()) != before) {
        std::abort();
    }
    return 0;
}
