#pragma once
// Pure text rules of the notifications: reset-switch command templates, SMS
// parts and the GSM alphabet, telephone numbers, gateway addresses, file
// name parts and speech voice names.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tv {

// A reset-switch command template ("<STX>SET1<ETX>//comment", "<0xff><0x01>")
// as the bytes to send. `error` is set when a bracketed name is no control
// character name and no hexadecimal number (that name is dropped; a "<"
// without ">" stays in the text).
QByteArray ParseGsmCommand(const QString &templ, bool *error = nullptr);

// The start-up default part length, used for a setting below 1.
inline constexpr int DefaultSmsLength = 70;
// The text cut into SMS parts of at most `length` characters, each cut
// right after the last blank or full stop of the part.
QStringList SplitSms(const QString &text, int length);

// Text for the modem in the GSM 7-bit default alphabet (TS 23.038), one byte
// per character: accents the alphabet lacks are dropped (á->a, ő->ö, ...),
// other characters become "?", control characters blanks. Escape-table
// characters become "?" as well: ESC would cancel the message.
QByteArray GsmSmsText(const QString &text);

// "+" optional and 1-20 digits: the only numbers written into a command.
bool IsDialableNumber(const QString &number);
// The digits of a number without a leading "+", for comparing callers.
QString NumberDigits(const QString &number);
bool NumberInList(const QString &number, const QStringList &known);

// The gateway request: base + "?key=..&message=..&number=..", each value
// percent-encoded on its own (UTF-8).
QString GatewayUrl(const QString &base, const QString &key, const QString &message, const QString &number);
// Every occurrence of the key, raw or encoded, replaced by asterisks.
QString MaskSecret(const QString &text, const QString &key);

// A caption or name made safe for a file name: / \ : * ? " < > |, control
// characters and ".." become "_".
QString SafeFileNamePart(const QString &name);

// "eSpeak-HU+F3" -> language "hu", variant "f3" (case ignored); false when
// the description names no eSpeak voice.
bool ParseVoiceDescription(const QString &description, QString &language, QString &variant);
QString VoiceDescription(const QString &language, const QString &variant = {});

struct TSpeechParams {
    int Volume = 100;   // espeak volume
    int Pitch = 50;
    int Rate = 175;     // words per minute
};
// Engine parameters from the settings (volume 20..100, pitch and speed -10..10).
TSpeechParams SpeechParams(int speechVolume, int speechPitch, int speechSpeed);

} // namespace tv
