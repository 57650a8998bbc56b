#pragma once
/// A buffered input device as the keyboard and mouse drivers read it: the device collects data while it is
/// acquired into a buffer of 128, and a driver's read takes them out in batches of up to 128. After the last
/// datum of a batch one read answers "none" before the next batch is fetched: this ends the host's read loop.

#include <array>
#include <cstddef>
#include <cstdint>

namespace rts {

/// One datum: the field it belongs to (a scan code, a mouse field offset), its value, its time.
struct DeviceDatum {
    int32_t offset = 0;
    int32_t data = 0;
    int32_t time = 0;
};

inline constexpr int kDeviceBufferSize = 128;

/// The device: its buffer and whether it is acquired. A full buffer drops its oldest datum.
class DeviceBuffer {
public:
    void push(const DeviceDatum& datum);
    /// Moves up to `room` data into `out`; how many.
    int fetch(DeviceDatum* out, int room);
    void clear() { m_count = 0; m_first = 0; }

    void setAcquired(bool acquired) { m_acquired = acquired; }
    bool acquired() const { return m_acquired; }

private:
    std::array<DeviceDatum, kDeviceBufferSize> m_data{};
    int m_first = 0;
    int m_count = 0;
    bool m_acquired = false;
};

/// What a driver does with the next datum of a batch.
enum class Delivery { Delivered, Skipped, EndBatch };

/// The driver's batch: 128 records, the unread count and the index of the next.
class BatchReader {
public:
    /// One read. `deliver` (const DeviceDatum&) -> Delivery is called for the next datum; a skipped datum is
    /// consumed and the next one tried. True when a datum was delivered. A read that skips to the batch's end
    /// is that batch's one "none".
    template <class Deliver>
    bool read(DeviceBuffer& device, Deliver&& deliver);
    void reset() { dwElements = 0; iElement = 0; }
    /// True when the next read fetches a new batch from the device.
    bool wantsFetch() const { return dwElements == 0 && iElement == 0; }

private:
    std::array<DeviceDatum, kDeviceBufferSize> od{};
    int dwElements = 0;
    int iElement = 0;
};

template <class Deliver>
bool BatchReader::read(DeviceBuffer& device, Deliver&& deliver) {
    if (dwElements == 0 && iElement != 0) {
        iElement = 0;
        return false;
    }
    if (dwElements == 0) {
        dwElements = device.fetch(od.data(), kDeviceBufferSize);
        if (dwElements == 0) {
            return false;
        }
    }
    while (dwElements > 0) {
        const DeviceDatum& datum = od[static_cast<std::size_t>(iElement)];
        const Delivery delivery = deliver(datum);
        if (delivery == Delivery::EndBatch) {
            reset();
            return false;
        }
        --dwElements;
        ++iElement;
        if (delivery == Delivery::Delivered) {
            return true;
        }
    }
    // The rest of the batch held nothing to deliver: this "none" is the batch's end, so the next read
    // fetches at once.
    iElement = 0;
    return false;
}

}  // namespace rts
