#pragma once
// A list of 16-bit values (for example the network addresses of a network).

#include <QList>
#include <QString>

#include "core/persistent.h"

namespace core {

class TArrayOfWord : public TPersistent {
 public:
  TArrayOfWord() = default;
  TArrayOfWord(const TArrayOfWord &) = default;
  TArrayOfWord &operator=(const TArrayOfWord &) = default;
  ~TArrayOfWord() override = default;

  QString ClassName() const override { return QStringLiteral("TArrayOfWord"); }

  // From a TArrayOfWord: Clear, then every value; else the base's refusal.
  void Assign(const TPersistent &source) override;
  virtual void Clear();
  // Removes every value equal to Item; returns the index of the last
  // removal, or -1 when there was none.
  virtual int Remove(quint16 item);

  int Add(quint16 value);
  // Appends only an absent value; -1 when it was present.
  int AddUnique(quint16 value);
  bool AssignFromString(const QString &s, const QString &sep, const QString &term);
  // The values in decimal joined by Sep, followed by Term.
  void AssignToString(QString &s, const QString &sep, const QString &term) const;

  int Count() const { return int(FItems.size()); }
  int IndexOf(quint16 item) const;
  void Sort();
  bool ValidIndex(int index) const { return index >= 0 && index < Count(); }

  // Invalid index: message box "Error in TArrayOfWord.GetItem", 0.
  quint16 GetItem(int index) const;
  // Invalid index: message box "Error in TArrayOfWord.SetItem", not stored.
  void SetItem(int index, quint16 value);
  quint16 operator[](int index) const { return GetItem(index); }

 protected:
  QList<quint16> FItems;

 private:
  void exchange(int a, int b);
};

}  // namespace core
