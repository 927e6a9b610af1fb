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

void TSpeechAudioOutput::Release()
{
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
        sink_.reset();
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
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State st) {
        if (!sink_)
            return;
        // Idle: every sample played; Stopped with an error: the device went away.
        if (st == QAudio::IdleState || (st == QAudio::StoppedState && sink_->error() != QAudio::NoError)) {
            auto done = std::exchange(finished_, {});
            QTimer::singleShot(0, this, [this] { Release(); });
            if (done)
                done();
        }
    });
    sink_->start(&buffer_);
    if (sink_->error() == QAudio::OpenError) {
        Release();
        return false;
    }
    return true;
}

void TSpeechAudioOutput::Stop()
{
    finished_ = {};
    Release();
}

} // namespace tv
