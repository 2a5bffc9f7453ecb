#pragma once
// Spectral analysis: the station on the link sweeps a band (request 0x01
// 0x26) and answers each step with three level values; ".SAN" files keep
// the samples as text lines "frequency Hz,level 1,level 2,level 3".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace diag {

constexpr int SpectralMaxSamples = 50000;

struct TSpectralSample {
  quint32 Frequency = 0;  // Hz
  quint8 Level1 = 0;      // one end of the bar
  quint8 Level2 = 0;      // the other end
  quint8 Level3 = 0;      // point of the line
  bool operator==(const TSpectralSample &) const = default;
};

// A frequency in kHz rounded to whole kHz, as Hz; a half goes to the even
// neighbour (435012.5 kHz gives 435012000 Hz).
quint32 WholeKhzAsHz(double khz);

// The 17 request bytes (class and code first): the flag, start and stop in
// whole kHz as Hz, the step in Hz and the sample length in ms, big-endian.
QByteArray BuildSpectralRequest(bool start, double startKhz, double stopKhz, double stepKhz,
                                quint16 sampleMs);

// One answer, Msg[0] being the class byte: false when it is no spectral
// sample or too short. Last is set when no sample follows.
bool DecodeSpectralAnswer(const quint8 *msg, int length, TSpectralSample &sample, bool &last);

// Samples of a sweep from start to stop in this step (0 for a zero step):
// the steps rounded, a half to the even neighbour, plus one.
int CountFromStep(double start, double stop, double step);
// The frequency labels' step in kHz for a span from Start to Stop.
double LabelStep(double start, double stop);

QByteArray SanLine(const TSpectralSample &s);
bool WriteSanFile(const QString &path, const QList<TSpectralSample> &samples, QString *error = nullptr);
// The samples of a file in order (at most 50000, later lines take the
// last place); a line that is no sample is skipped and counted in Skipped.
bool ReadSanFile(const QString &path, QList<TSpectralSample> &samples, int &skipped,
                 QString *error = nullptr);
// One line; false when it cannot be read as a sample.
bool ParseSanLine(const QByteArray &line, TSpectralSample &s);

}  // namespace diag
