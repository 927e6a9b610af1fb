#include "app/audio/SpeechAudioOutput.h"
#include "common/IniFile.h"
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

namespace tv {

TSpeechAudioOutput::TSpeechAudioOutput(QObject *parent) : QObject(parent) {}

TSpeechAudioOutput::~TSpeechAudioOutput() { Release(); }

QStringList TSpeechAudioOutput::OutputNames()
{
    QStringList names;
    for (const QAudioDevice &d : QMediaDevices::audioOutputs())
        names << d.description();
    return names;
}

// A PulseAudio sink that ran dry has asked the server to drain it, and the
// answer reaches the sink on the audio thread even after stop(): freeing the
// sink at once lets that answer write into freed memory. A stopped sink is
// therefore freed only after a later sink has opened (the server answers in
// order, so the old answer has been handled by then) or after a grace period
// when no other sound follows (at exit, when no event loop runs any more, it
// is left to the end of the process). Freeing it later also keeps its destructor's
// event processing out of the caller's stack (Stop is called from alarm and
// phone passes).
void TSpeechAudioOutput::Release()
{
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
        QAudioSink *old = sink_.release();
        retired_.emplace_back(old);
        QTimer::singleShot(2000, old, [old] { delete old; });
    }
    buffer_.close();
}

bool TSpeechAudioOutput::Play(const QByteArray &pcm, int sampleRate, std::function<void()> finished)
{
    Release();
    const QString wanted = IniFile().ReadString(QStringLiteral("Speech"), QStringLiteral("AudioDevice")).trimmed();
    QAudioDevice device;
    for (const QAudioDevice &d : QMediaDevices::audioOutputs())
        if (wanted.isEmpty() ? d.isDefault() : (d.description() == wanted || QString::fromUtf8(d.id()) == wanted))
            device = d;
    if (device.isNull() && wanted.isEmpty())
        device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    sink_ = std::make_unique<QAudioSink>(device, format);
    data_ = pcm;
    buffer_.setData(data_);
    buffer_.open(QIODevice::ReadOnly);
    finished_ = std::move(finished);
    // A queued change of an earlier sink must not end this play.
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this, sink = sink_.get()](QAudio::State st) {
        if (sink_.get() != sink)
            return;
        // Idle: every sample played; Stopped with an error: the device went away.
        if (st == QAudio::IdleState || (st == QAudio::StoppedState && sink_->error() != QAudio::NoError)) {
            auto done = std::exchange(finished_, {});
            QTimer::singleShot(0, this, [this, sink] {
                if (sink_.get() == sink)
                    Release();
            });
            if (done)
                done();
        }
    });
    sink_->start(&buffer_);
    if (sink_->error() == QAudio::OpenError) {
        Release();
        return false;
    }
    if (sink_->state() != QAudio::StoppedState)
        for (const QPointer<QAudioSink> &old : std::exchange(retired_, {}))
            delete old.data();
    return true;
}

void TSpeechAudioOutput::Stop()
{
    finished_ = {};
    Release();
}

} // namespace tv
