/*
 * Builds spectrum scan requests, decodes their answers into samples and stores samples as
 * comma-separated text lines. Frequencies travel as big-endian 32-bit Hz, while the callers give
 * kHz. WriteSanFile and ReadSanFile work through SanLine and ParseSanLine, so a change of the line
 * format has to be made in both. CountFromStep and LabelStep are independent helpers for dividing
 * a frequency range.
 */
#include "diag/spectral.h"

#include <QFile>
#include <cmath>

namespace diag {

namespace {

void PutU32(QByteArray &b, quint32 v) {
  b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// Limited before the cast, because converting a double outside the range of quint32 is undefined.
// A remaining fraction is cut off.
quint32 Hz(double v) { return quint32(qBound(0.0, v, 4294967295.0)); }

// nearbyint rounds halves to the even neighbour in the default mode.
double SpectralRound(double v) { return std::nearbyint(v); }

}  // namespace

// Rounds before scaling, so 2.5 kHz becomes 2000 Hz and 3.5 kHz becomes 4000 Hz.
quint32 WholeKhzAsHz(double khz) { return Hz(SpectralRound(khz) * 1000.0); }

QByteArray BuildSpectralRequest(bool start, double startKhz, double stopKhz, double stepKhz,
                                quint16 sampleMs) {
  QByteArray b;
  b.append(char(0x01)).append(char(0x26)).append(char(start ? 1 : 0));
  PutU32(b, WholeKhzAsHz(startKhz));
  PutU32(b, WholeKhzAsHz(stopKhz));
  // Unlike start and stop, the step is rounded after scaling and keeps fractions of a kHz: 12.5
  // becomes 12500 Hz.
  PutU32(b, Hz(SpectralRound(stepKhz * 1000.0)));
  b.append(char(sampleMs >> 8)).append(char(sampleMs));
  return b;
}

// The third level follows the first in the message and the second comes last. On False neither
// sample nor last is changed.
bool DecodeSpectralAnswer(const quint8 *msg, int length, TSpectralSample &sample, bool &last) {
  if (length < 10 || msg[0] != 0x01 || msg[1] != 0x26) return false;
  last = msg[2] == 0;
  sample.Frequency = quint32(msg[3]) << 24 | quint32(msg[4]) << 16 | quint32(msg[5]) << 8 | msg[6];
  sample.Level1 = msg[7];
  sample.Level3 = msg[8];
  sample.Level2 = msg[9];
  return true;
}

// Both ends count: 100 to 200 by 25 gives 4 + 1 = 5. A zero step gives 0 instead of a division by
// zero.
int CountFromStep(double start, double stop, double step) {
  if (step == 0) return 0;
  return int(SpectralRound((stop - start) / step)) + 1;
}

// Picks a round step near a fifth of the range, then doubles it if more than five labels would
// fit. For 0 to 60, e is 12 and the step 10; six labels fit, so the result is 20.
double LabelStep(double start, double stop) {
  const double e = (stop - start) / 5;
  struct Row {
    double low, high, step;  // low < e <= high
  };
  static const Row rows[] = {{1, 1.5, 1},
                             {1.5, 2, 2},
                             {2, 5, 5},
                             {5, 15, 10},
                             {15, 20, 20},
                             {20, 50, 50},
                             {50, 100, 100},
                             {100, 200, 200},
                             {200, 500, 500},
                             {500, 1000, 1000},
                             {1000, 2000, 2000},
                             {2000, 5000, 5000},
                             {5000, 10000, 10000},
                             {10000, 20000, 20000},
                             {20000, 50000, 50000},
                             {50000, 100000, 100000},
                             {100000, 200000, 200000}};
  double step = 500000;
  if (e >= 0.5 && e <= 1) {
    step = 0.5;
  } else {
    for (const Row &r : rows)
      if (e > r.low && e <= r.high) step = r.step;
  }
  int count = 0;
  // The offset of 0.01 keeps a label exactly on stop from counting: 0 to 50 by 10 gives five, not
  // six. The limit on count ends the loop early on long ranges.
  for (double f = start + 0.01; f <= stop && count <= 5; f += step) ++count;
  if (count > 5) step *= 2;
  return step;
}

QByteArray SanLine(const TSpectralSample &s) {
  return QByteArray::number(s.Frequency) + ',' + QByteArray::number(s.Level1) + ',' +
         QByteArray::number(s.Level2) + ',' + QByteArray::number(s.Level3) + "\r\n";
}

bool WriteSanFile(const QString &path, const QList<TSpectralSample> &samples, QString *error) {
  QByteArray text;
  for (const TSpectralSample &s : samples) text += SanLine(s);
  QFile f(path);
  // The flush is part of the test because buffered data may fail only then. The old contents are
  // already gone once the file is open.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() || !f.flush()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

// Levels left out are 0, so "1000,57" is accepted with 57, 0, 0. The sample is set only when every
// field is valid.
bool ParseSanLine(const QByteArray &line, TSpectralSample &s) {
  const QList<QByteArray> fields = line.trimmed().split(',');
  if (fields.size() < 2 || fields.size() > 4) return false;
  bool ok = false;
  const qulonglong f = fields[0].trimmed().toULongLong(&ok);
  if (!ok || f > 0xFFFFFFFFull) return false;
  quint8 levels[3] = {0, 0, 0};
  for (int i = 1; i < fields.size(); ++i) {
    const uint v = fields[i].trimmed().toUInt(&ok);
    if (!ok || v > 255) return false;
    levels[i - 1] = quint8(v);
  }
  s = TSpectralSample{quint32(f), levels[0], levels[1], levels[2]};
  return true;
}

// The list is emptied first, so a file that cannot be opened leaves no old samples. Bad lines are
// counted in skipped and reading goes on; blank lines are not counted.
bool ReadSanFile(const QString &path, QList<TSpectralSample> &samples, int &skipped, QString *error) {
  samples.clear();
  skipped = 0;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  while (!f.atEnd()) {
    const QByteArray line = f.readLine(4096);
    if (line.trimmed().isEmpty()) continue;
    TSpectralSample s;
    if (!ParseSanLine(line, s)) {
      ++skipped;
      continue;
    }
    // Once the list is full, each further sample replaces the last one, so it still ends with the
    // file's final valid sample.
    if (samples.size() < SpectralMaxSamples)
      samples.append(s);
    else
      samples.last() = s;
  }
  return true;
}

}  // namespace diag
