/*
 * A ring in which m_first marks the oldest datum and m_count the fill, so data leave in arrival
 * order.
 */
#include "input/BufferedDevice.h"

namespace rts {

void DeviceBuffer::push(const DeviceDatum& datum) {
    if (m_count == kDeviceBufferSize) {
        // Dropping the oldest moves m_first, from 127 round to 0.
        m_first = (m_first + 1) % kDeviceBufferSize;
        --m_count;
    }
    m_data[static_cast<std::size_t>((m_first + m_count) % kDeviceBufferSize)] = datum;
    ++m_count;
}

int DeviceBuffer::fetch(DeviceDatum* out, int room) {
    int taken = 0;
    while (taken < room && m_count > 0) {
        out[taken++] = m_data[static_cast<std::size_t>(m_first)];
        m_first = (m_first + 1) % kDeviceBufferSize;
        --m_count;
    }
    return taken;
}

}  // namespace rts
