#pragma once
// Speech PCM through QAudioSink on the output named by ini [Speech]
// AudioDevice (empty: the default output) - the PC's line-out wired to the
// modem, or the modem's own USB audio device.

#include "app/notify/Speech.h"
#include <QAudioSink>
#include <QBuffer>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace tv {

class TSpeechAudioOutput : public QObject, public ISpeechAudioOutput {
    Q_OBJECT
public:
    explicit TSpeechAudioOutput(QObject *parent = nullptr);
    ~TSpeechAudioOutput() override;
    bool Play(const QByteArray &pcm, int sampleRate, std::function<void()> finished) override;
    void Stop() override;
    // Names of the outputs the device setting may hold.
    static QStringList OutputNames();

private:
    void Release();
    std::unique_ptr<QAudioSink> sink_;
    // Stopped sinks not yet safe to free (see Release).
    std::vector<QPointer<QAudioSink>> retired_;
    QBuffer buffer_;
    QByteArray data_;
    std::function<void()> finished_;
};

} // namespace tv
