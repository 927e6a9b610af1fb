// Creator of the image kind (ControlType '6') and its frames.
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "controls/BlinkImage.h"
#include "controls/KvScrollBox.h"
#include "database/dataset/DataSet.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "maps/PictureCache.h"
#include "maps/runtime/MapRuntime.h"

namespace tv {

// Frame n from line n of Caption (ImageFrame).
void TMapPages::LoadImageFrame(TBuildContext &ctx, TBlinkImage *image, int n)
{
    // An exception ends only this frame. InsertImageControl calls this for one line after another,
    // so the other frames still load.
    try {
        QString file;
        quint32 transparent = kNoTransparent;
        // A null ColorValue is passed as an empty string, which keeps it distinct from a stored
        // colour of 0.
        if (!ImageFrame(ctx.s("Caption"), n, ctx.isNull("ColorValue") ? QString() : QString::number(ctx.i("ColorValue")),
                        file, transparent))
            return;
        image->AutoSize = ctx.b("AutoSize");
        LoadBlinkImagePicture(image, file, 0, 0, n, transparent);
    } catch (const std::exception &) {
    }
}

QWidget *TMapPages::InsertImageControl(TBuildContext &ctx)
{
    auto *img = ctx.make<TBlinkImage>();
    img->SetBounds(Zoomed(ctx.i("Xpoz"), ctx.zoom) + ctx.offX, Zoomed(ctx.i("YPoz"), ctx.zoom) + ctx.offY,
                   img->width(), img->height());
    img->AutoSize = true;
    SetTag(img, ctx.ID());
    const QString change = QStringLiteral("Képváltás");
    // One formula has two uses: a negative result switches moving on, and the rounded result
    // becomes the image index below.
    img->SetMove(calc(ctx, change, "CaptionValue") < 0);
    const int flow = ctx.i("Flow");
    // A value outside the known range is reported and replaced by no flow, so the control is still
    // created.
    if (flow >= ft_FlowNone && flow <= ft_FlowBottom) {
        img->SetFlow(flow);
    } else {
        badCode(ctx, QStringLiteral("folyás"), flow);
        img->SetFlow(ft_FlowNone);
    }
    // If anything in this block throws, the image keeps what it has so far; the rotation and speed
    // settings below still run and the widget is returned.
    try {
        img->SetImageIndex(int(Round(calc(ctx, change, "CaptionValue"))));
        const int frames = int(CaptionLines(ctx.s("Caption")).size());
        for (int n = 0; n < frames; ++n)
            LoadImageFrame(ctx, img, n);
        // The stored size counts only with a Width of at least 1 and AutoSize off. Otherwise the
        // image's present size is written back to the row. AutoSize ends up off either way.
        if (ctx.isNull("Width") || ctx.i("Width") < 1 || ctx.b("AutoSize")) {
            writeBackSize(ctx, img->width(), img->height(), false);
            img->AutoSize = false;
        } else {
            img->AutoSize = false;
            img->SetBounds(img->x(), img->y(), Zoomed(ctx.i("Width"), ctx.zoom), Zoomed(ctx.i("Height"), ctx.zoom));
        }
        BindJump(core_, img);
        if (ctx.i("ClickOperation") > 0)
            img->setCursor(Qt::PointingHandCursor);
        if (!ctx.isNull("CaptionValue"))
            varInfo(ctx);
    } catch (const std::exception &) {
    }
    img->SetOrigin();
    img->SetRotating(calc(ctx, QStringLiteral("Forgás"), "Rotating") != 0);
    img->SetRotation(int(Round(calc(ctx, QStringLiteral("Forgatás"), "Rotation"))));
    // Only a null field gives the default of 5; a stored 0 is calculated and stays 0.
    img->SetSpeed(ctx.isNull("Sebesseg") ? 5 : int(Round(calc(ctx, QStringLiteral("Sebesség"), "Sebesseg"))));
    img->SetMozaik(ctx.b("Mozaik"));
    return img;
}

} // namespace tv
