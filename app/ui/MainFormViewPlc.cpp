// The main window's PLC parts: the status-bar panels and the PLC and port
// windows opened from them.
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "plc/PlcForm.h"
#include "plc/ui/PlcViews.h"

#include <QScreen>
#include <QStatusBar>

namespace tv {

void TMainFormView::SetupPlcViews()
{
    if (QScreen *s = screen())
        core_->ScreenWidth = s->geometry().width();
    PlcStatus = new TPlcStatusPanels(statusBar());
    statusBar()->addWidget(PlcStatus, 1);
    // The panels are rebuilt from the core whenever this hook is called, so PlcStatus needs no
    // copy of its own to keep in step.
    PlcStatus->Panels = [this] {
        QList<TStatusPanelPaint> out;
        for (int i = 0; i < core_->StatusPanels.size(); ++i) {
            TStatusPanelPaint p;
            p.Text = core_->StatusPanels[i].Text;
            p.Width = core_->StatusPanels[i].Width;
            // The fill colour goes through p.Rgb in the same call that says whether the panel is
            // filled.
            p.Filled = core_->StatusInfoDrawPanel(i, p.Rgb);
            out << p;
        }
        return out;
    };
    PlcStatus->OnDblClick = [this](int x) { core_->StatusInfoDblClick(x); };
    PlcViews = new TPlcViews(this);
    PlcViews->PortList = [this] { return core_->PortList; };
    connect(core_, &TMainForm::statusInfoChanged, this, [this] {
        // A height of 0 or less counts as not set and gives 20 pixels; 32 is taken as it is. The
        // height is set before the repaint.
        PlcStatus->setMinimumHeight(core_->StatusInfoHeight > 0 ? core_->StatusInfoHeight : 20);
        PlcStatus->Refresh();
    });
    connect(core_, &TMainForm::plcFormRequested, this, [this](TPlcForm *plc) { PlcViews->ShowPlc(plc); });
}

} // namespace tv
