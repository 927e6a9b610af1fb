// The weather page's commands; the work is settings/runtime/Weather.h's.
#include "app/core/MainForm.h"
#include "app/cycle/Platform.h"
#include "settings/runtime/Weather.h"

namespace tv {

// Created at the first weather command and owned by this form, so both commands below work on one
// object and share its state.
TWeather &TMainForm::Weather()
{
    if (!weather_) {
        TWeather::THost h;
        h.InternetConnected = [] { return InternetConnected(); };
        h.IconToBitmap = [this](const QByteArray &icon, QString *error) {
            // The hook is looked up per icon; without it the result is an empty array plus an
            // error text.
            if (WeatherIconToBitmap)
                return WeatherIconToBitmap(icon, error);
            if (error)
                *error = QStringLiteral("A kép nem olvasható.");
            return QByteArray();
        };
        weather_ = new TWeather(std::move(h), this);
    }
    return *weather_;
}

void TMainForm::DownLoadWeatherData() { Weather().DownLoadWeatherData(); }
void TMainForm::IdoKepDownBtnClick() { Weather().IdoKepDownBtnClick(); }

} // namespace tv
