#pragma once
// TBarGraphFormView: the bar graph dialog "Szint jelző" (logic: TBarGraphForm).
// Six read-only bar graphs stand for the orientation and scale position;
// a click on one stores its pair, the chosen one is drawn yellow on navy.

#include "designer/ScaleFormView.h"

namespace tv {

class TBarGraph;

class TBarGraphFormView : public TScaleFormView {
    Q_OBJECT
public:
    explicit TBarGraphFormView(const TPropertyDialogContext &ctx);
    QList<TBarGraph *> Previews;
    void PreviewClick(int n);
    // The marked preview (Alignment item x 2 + DisplayContent item); -1 when
    // either list shows no item.
    int MarkedPreview() const { return marked_; }

protected:
    void RowChanged() override;

private:
    int marked_ = -1;
};

void RegisterBarGraphDialog();

} // namespace tv
