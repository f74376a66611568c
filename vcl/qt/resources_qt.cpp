/*
 * Reads a whole resource through QFile into a byte string, keeping embedded zeros, and throws when
 * it cannot be opened.
 */
#include <QFile>

#include "vcl/classes.h"
#include "vcl/form_description.h"

namespace vcl {

std::string ReadResourceText(const char* path) {
  QFile file(QString::fromUtf8(path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception(std::string("resource not found: ") + path);
  }
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace vcl
