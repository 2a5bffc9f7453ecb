#include "core/centraldb.h"

namespace core {

namespace {
CentralDbFactory &Factory() {
  static CentralDbFactory f;
  return f;
}
}  // namespace

bool CentralDbFactoryInstalled() { return bool(Factory()); }
void SetCentralDbFactory(CentralDbFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<CentralDbClient> NewCentralDbClient() { return Factory() ? Factory()() : nullptr; }

}  // namespace core
