#pragma once
// One block configuration of a station. It remembers whether its bytes still
// agree with what was read or computed: every byte added clears Consistent.

#include "core/arrayofbyte.h"

namespace params {

class TStanConfData : public core::TArrayOfByte {
 public:
  QString ClassName() const override { return QStringLiteral("TStanConfData"); }

  int Add(quint8 value) override;

  bool Consistent = false;
};

}  // namespace params
