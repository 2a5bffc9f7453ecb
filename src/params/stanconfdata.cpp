#include "params/stanconfdata.h"

namespace params {

int TStanConfData::Add(quint8 value) {
  Consistent = false;
  return TArrayOfByte::Add(value);
}

}  // namespace params
