#pragma once
// AES-128 (FIPS-197) in ECB mode over OpenSSL's block cipher. The key is a
// text of 32 hex digits (either case), first digit high; the object keeps
// the expanded key of the last key it was given, so a run of calls with one
// key expands it once.

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>

namespace qlink {

using TAesKeyBytes = std::array<unsigned char, 16>;

// Each pair of hex digits gives one byte; a missing or non-hex digit counts as 0.
TAesKeyBytes AesKeyFromText(const QString &key);

class TAes128 {
 public:
  TAes128();
  ~TAes128();
  TAes128(const TAes128 &) = delete;
  TAes128 &operator=(const TAes128 &) = delete;

  // Whole 16-byte blocks from the start, each read from Source and written
  // to the same position of Dest (the two may be the same buffer), up to
  // the smaller size; a rest shorter than 16 bytes stays as it is.
  void encrypt(const QString &key, const void *source, int sourceSize, void *dest, int destSize);
  void decrypt(const QString &key, const void *source, int sourceSize, void *dest, int destSize);
  void encrypt(const TAesKeyBytes &key, const void *source, int sourceSize, void *dest, int destSize);
  void decrypt(const TAesKeyBytes &key, const void *source, int sourceSize, void *dest, int destSize);
  // The same over a file, written to a second file (a short rest is
  // copied). False when a file cannot be read or written.
  bool encrypt(const QString &key, const QString &sourceFile, const QString &destFile);
  bool decrypt(const QString &key, const QString &sourceFile, const QString &destFile);

  // Encrypts and decrypts the examples of FIPS-197 (Appendix B, Appendix
  // C.1); true when both give the published blocks.
  bool selfTest();

 private:
  struct Impl;
  void run(bool enc, const TAesKeyBytes &key, const void *source, int sourceSize, void *dest, int destSize);
  bool runFile(bool enc, const QString &key, const QString &sourceFile, const QString &destFile);
  std::unique_ptr<Impl> d_;
};

}  // namespace qlink
