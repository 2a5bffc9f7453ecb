#pragma once
// Common base of the value containers that can be assigned from one another.

#include <QString>

namespace core {

class TPersistent {
 public:
  virtual ~TPersistent() = default;

  // Copies Source into this object. The base knows no pair of classes and
  // raises ConvertError (Conversion) "Cannot assign a X to a Y".
  virtual void Assign(const TPersistent &source);

  virtual QString ClassName() const { return QStringLiteral("TPersistent"); }

 protected:
  TPersistent() = default;
  TPersistent(const TPersistent &) = default;
  TPersistent &operator=(const TPersistent &) = default;
};

}  // namespace core
