#include "sounds.h"

#include <QtEndian>
#include <cmath>

#include "platform/common/rounding.h"
#include "platform/media/picture_index.h"

namespace t6res {
namespace {

constexpr int kRate = 22050;

struct Tone {
    double hz;  // 0 = silence
    int ms;
};

void AppendU32(QByteArray& b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

void AppendU16(QByteArray& b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}

// A tone sequence with short fades, so that no tone clicks.
QByteArray Wave(const std::vector<Tone>& tones)
{
    std::vector<qint16> samples;
    for (const Tone& t : tones) {
        const int n = kRate * t.ms / 1000;
        const int fade = std::min(n / 2, kRate * 8 / 1000);
        for (int i = 0; i < n; ++i) {
            double v = 0;
            if (t.hz > 0) {
                const double ph = 2 * M_PI * t.hz * i / kRate;
                // A little of the octave makes the beep less thin.
                v = 0.8 * std::sin(ph) + 0.2 * std::sin(2 * ph);
                double env = 1.0;
                if (i < fade)
                    env = double(i) / fade;
                else if (i >= n - fade)
                    env = double(n - 1 - i) / fade;
                v *= env * 0.6;
            }
            samples.push_back(static_cast<qint16>(t6::RoundEven(v * 32767)));
        }
    }
    const quint32 dataBytes = static_cast<quint32>(samples.size() * 2);
    QByteArray b;
    b.append("RIFF");
    AppendU32(b, 36 + dataBytes);
    b.append("WAVE");
    b.append("fmt ");
    AppendU32(b, 16);
    AppendU16(b, 1);  // PCM
    AppendU16(b, 1);  // mono
    AppendU32(b, kRate);
    AppendU32(b, kRate * 2);
    AppendU16(b, 2);
    AppendU16(b, 16);
    b.append("data");
    AppendU32(b, dataBytes);
    for (qint16 s : samples)
        AppendU16(b, static_cast<quint16>(s));
    return b;
}

}  // namespace

std::vector<QByteArray> MakeSounds(const QString& /*englishLanguageName*/)
{
    // Tones carry no words, so every language gets the same ones; the per
    // language files leave room for spoken prompts.
    std::vector<QByteArray> s(t6::snd::Count);
    s[t6::snd::StartBeeps] = Wave({{880, 150}, {0, 350}, {880, 150}, {0, 350}, {880, 150}, {0, 350}, {1320, 300}});
    s[t6::snd::TrialStart] = Wave({{1047, 250}});
    s[t6::snd::TrialEnd] = Wave({{660, 400}});
    s[t6::snd::NextRightLeg] = Wave({{660, 180}, {0, 60}, {880, 260}});
    s[t6::snd::NextLeftLeg] = Wave({{880, 180}, {0, 60}, {660, 260}});
    s[t6::snd::RunEnd] = Wave({{1047, 200}, {784, 200}, {523, 400}});
    return s;
}

}  // namespace t6res
