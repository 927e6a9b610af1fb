#pragma once
// "Képek": the picture grid ImageView (bound by the page change), the
// library's buttons, the download button and its progress lines. The
// buttons forward to TPictureLibraryPage; the open dialog opens without
// waiting and answers through the page's host.

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace tv {

class TMainForm;
class TPictureLibraryPage;

class TPicturesSetPage : public QWidget {
    Q_OBJECT
public:
    TPicturesSetPage(TPictureLibraryPage *library, QWidget *parent = nullptr);
    QTableView *ImageView;
    QPushButton *ImageNewBtn, *ImageModBtn, *ImageDelBtn, *LoadAllImageBtn, *SaveAllImageBtn, *ChangePathBtn,
        *KepDownBtn;
    QPlainTextEdit *KepMemo;   // the download's progress lines
};

// The open dialog's filter: the picture kinds projects name that a Qt reader
// exists for here (no .tee, .emf or .wmf).
QString PictureOpenFilter();

// The library's logic with its host filled from the main window and the
// picture cache; its dialogs' parent is dialogParent.
TPictureLibraryPage *MakePictureLibrary(TMainForm *core, QWidget *dialogParent, QObject *owner);

} // namespace tv
