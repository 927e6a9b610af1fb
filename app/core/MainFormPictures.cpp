// The pictures page's library download; the work is settings/runtime/ImageDownload.h's.
#include "app/core/MainForm.h"
#include "common/ProgramDir.h"
#include "settings/runtime/ImageDownload.h"
#include <QFileInfo>

namespace tv {

// Built on first use and parented to this form, which then owns and deletes it; later calls return
// the same object. Both callbacks look up the form's hooks when they run, so a hook installed
// after this still takes effect.
TImageDownload &TMainForm::ImageDownload()
{
    if (!imageDownload_) {
        TImageDownload::THost h;
        h.Progress = [this](const QString &line) {
            if (KepDownProgress)
                KepDownProgress(line);
        };
        h.PictureDecodes = [this](const QByteArray &bytes, QString *reason) {
            // With no decoder hook every picture counts as undecodable, and reason stays
            // untouched.
            return PictureDecodes && PictureDecodes(bytes, reason);
        };
        imageDownload_ = new TImageDownload(std::move(h), this);
    }
    return *imageDownload_;
}

QString TMainForm::KepDownBtnCaption() const { return TImageDownload::Caption(); }

void TMainForm::KepDownBtnClick()
{
    // The pointer is tested directly because ImageDownload() would build the object merely to ask.
    if (imageDownload_ && imageDownload_->Running())
        return;
    const QUrl url = TImageDownload::LibraryUrl();
    if (url.isEmpty()) {
        WErrorInfo(QStringLiteral("Az url nincs megadva."));
        return;
    }
    const auto start = [this, url](const QString &chosen) {
        if (chosen.isEmpty())
            return;
        MainUrl = url.toString();
        // Only the folder counts: "C:/a/x.bmp" gives "C:/a/".
        savepath = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
        ImageDownload().ParseHTMLDirectory(url, savepath);
    };
    const QString proposed = ProgramDir() + QStringLiteral("Képek/x.bmp");
    if (KepDownChooseFile)
        KepDownChooseFile(proposed, start);
    else
        start(proposed);
}

} // namespace tv
