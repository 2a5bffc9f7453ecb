#pragma once
// What the core's routines use of the station link (above the core): the
// stations reached on the link, the keep-alive counter and two raw sends.
// The link installs the real one at start-up; tests install their own.
// Without one nothing is connected and sends go nowhere.

#include <QByteArray>

namespace core {

struct ConnectedStationAddress {
  quint16 NA = 0;
  quint16 IA = 0;
  qint32 SN = 0;
};

class LinkView {
 public:
  virtual ~LinkView() = default;

  virtual int ConnectedCount() const = 0;
  // Entry 1..254 of `ConnectedStations`, also beyond ConnectedCount.
  virtual ConnectedStationAddress ConnectedStation(int index) const = 0;
  virtual quint32 ActiveStationIndex() const = 0;

  virtual quint16 KeepAliveTimer() const = 0;
  virtual void ResetKeepAliveTimer() = 0;

  // The bytes as they are (`TfKomun.VysliJenBuffer`).
  virtual void VysliJenBuffer(const QByteArray &bytes) = 0;
  // A link frame around Data (`SendFrame`).
  virtual void SendFrame(const QByteArray &data) = 0;
};

void SetLinkView(LinkView *view);
bool LinkViewInstalled();
LinkView &CurrentLinkView();

}  // namespace core
