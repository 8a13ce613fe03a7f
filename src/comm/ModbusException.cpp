/*
 * Turns a Modbus exception code into the text a technician reads: a fixed name for codes 1 to 6,
 * 8, 10 and 11, followed by the number in parentheses, and a second form that puts the
 * controller's refusal in front of it.
 */
#include "comm/ModbusException.h"

QString modbusExceptionText(int code) {
    const char* name = nullptr;
    switch (code) {
        case 1:
            name = "illegal function";
            break;
        case 2:
            name = "illegal data address";
            break;
        case 3:
            name = "illegal data value";
            break;
        case 4:
            name = "slave device failure";
            break;
        case 5:
            name = "acknowledge";
            break;
        case 6:
            name = "slave device busy";
            break;
        case 8:
            name = "memory parity error";
            break;
        case 10:
            name = "gateway path unavailable";
            break;
        case 11:
            name = "gateway target device failed to respond";
            break;
        default:
            break;
    }
    // A code with no case here, such as 7, still keeps its number: "unknown exception (exception
    // 7)".
    const QString text = name ? QString::fromLatin1(name) : QStringLiteral("unknown exception");
    return QStringLiteral("%1 (exception %2)").arg(text).arg(code);
}

QString refusedByControllerText(int code) {
    return QStringLiteral("refused by the controller: ") + modbusExceptionText(code);
}
