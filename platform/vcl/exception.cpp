/*
 * Derives the UTF-8 text from message_, which must stay declared before utf8_.
 */
#include "exception.h"

namespace sonarium::vcl {

Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

}  // namespace sonarium::vcl
