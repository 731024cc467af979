#pragma once
// The record store's logging category, basestation.store: the store, the
// writer, the journal and the record file's messages, and their boxes.

#include <QLoggingCategory>

namespace basestation {

Q_DECLARE_LOGGING_CATEGORY(lcRegistros)

} // namespace basestation
