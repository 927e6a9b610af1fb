#pragma once
// What the data module needs of the main window. The main window implements
// it and hands itself to TDm::MainWindow; without one (tests of the tables
// alone, tools) the rules skip these steps. The data module never reaches the
// window layer by any other road.

#include "common/DelphiFmt.h"
#include <QString>
#include <QStringList>

namespace tv {

class TDmMainWindow {
public:
    virtual ~TDmMainWindow() = default;

    // TMainForm.PlcListBad: the next scan rebuilds the PLC and port objects.
    virtual bool GetPlcListBad() const = 0;
    virtual void SetPlcListBad(bool bad) = 0;
    // TMainForm.CreatePLCList.
    virtual void CreatePLCList() = 0;

    // TMainForm.MapControls: Info of every placed control bound to the
    // variable becomes its first line followed by `varInfo`; true when one was.
    virtual bool SetVarControlsInfo(int varId, const QString &varInfo) = 0;
    // Info of the placed control of that Controls.ID, when there is one.
    virtual void SetControlInfo(int controlId, const QString &info) = 0;
    // The designer's selection frame repaints (cyResizer1).
    virtual void RepaintResizer() = 0;

    // TMainForm.FZoom (1 = 100 %) and TMainForm.SetZoom (percent).
    virtual double GetZoom() const = 0;
    virtual void SetZoom(double percent) = 0;

    // The map tab captioned `oldCaption` takes a new caption and colour.
    virtual void RenameMapTab(const QString &oldCaption, const QString &newCaption, TColor color) = 0;
    // The chart tabs show these captions, in order (surplus tabs go).
    virtual void SetChartTabCaptions(const QStringList &captions) = 0;
    // WM_GRAFIKONRENDEZES: a queued call of TDm::GrafikonRendezes.
    virtual void PostGrafikonRendezes() = 0;
    // TMainForm.ChangeCaptionSchema with CaptionSchemaOldText.
    virtual void ChangeCaptionSchema(const QString &captionSchemaOldText) = 0;

    // TMainForm.Restart.
    virtual void Restart() = 0;
    // TMainForm.MakeEmail for the current e-mail definition with extra text.
    virtual void MakeEmail(const QString &extraText) = 0;
};

} // namespace tv
