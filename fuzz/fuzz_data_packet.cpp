// The XML data-packet reader: a packet that reads must write back into a
// packet that reads again with the same fields and rows.

#include "FuzzInput.h"
#include "data/DataPacket.h"
#include "platform/Exception.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TDataPacket packet;
    try {
        packet = DataPacketFromXml(FuzzInput::Text(data, size));
    } catch (const Exception &) {
        return 0;
    }
    TDataPacket again;
    try {
        again = DataPacketFromXml(DataPacketToXml(packet));
    } catch (const Exception &) {
        std::abort(); // written by the runtime, yet unreadable
    }
    if (again.fields.size() != packet.fields.size() || again.rows.size() != packet.rows.size())
        std::abort();
    return 0;
}
