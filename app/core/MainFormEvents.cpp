// The events page and the event settings page: TMainForm keeps the entries
// other parts call and delegates to TEventLists / TEventSettings.
#include "app/core/MainForm.h"
#include "app/core/events/EventLists.h"
#include "app/core/events/EventSettings.h"

namespace tv {

TEventLists *TMainForm::EventLists()
{
    if (!eventLists_) {
        eventLists_ = new TEventLists(this);
        // The record delete's designer request arrives as the queued message does.
        eventLists_->EnterDesign = [this] { PostEnterDesign(); };
    }
    return eventLists_;
}

TEventSettings *TMainForm::EventSettings()
{
    if (!eventSettings_)
        eventSettings_ = new TEventSettings(this);
    return eventSettings_;
}

void TMainForm::EventTabsShow() { EventLists()->EventTabsShow(); }

void TMainForm::AlarmTabChange(bool active)
{
    if (!active) {
        EventLists()->Unbind();
        return;
    }
    if (EventLists()->Bind() && EventListsSubPageShown)
        EventTabsShow();
}

void TMainForm::EventRefreshTimerTimer()
{
    EventRefreshTimer->stop();
    EventLists()->Refresh();
}

} // namespace tv
