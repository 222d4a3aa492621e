/*
 * Filters Qt's messages by severity and hands the rest to the handler that was installed before.
 */
#include "QtMessages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

QtMessageHandler g_default = nullptr;

void Handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (g_default)
        g_default(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

namespace QtMessages {

// Call it once: a second call would store Handler as its own g_default, and a critical message
// would recurse without end.
void QuietForBatch()
{
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        return;
    g_default = qInstallMessageHandler(Handler);
}

} // namespace QtMessages
