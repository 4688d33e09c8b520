#pragma once

#include <QLoggingCategory>

// markquill.clipboard: a warning wherever a read or the keeper gives up;
// quiet when all goes well.
Q_DECLARE_LOGGING_CATEGORY(ClipboardLog)
