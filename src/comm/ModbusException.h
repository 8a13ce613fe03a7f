#pragma once

#include <QString>

// The text of a Modbus exception code as a technician reads it: "illegal data address (exception 2)".
[[nodiscard]] QString modbusExceptionText(int code);

// "refused by the controller: illegal data address (exception 2)"
[[nodiscard]] QString refusedByControllerText(int code);
