// The host's exception classes; OutOfRangeException is what an out-of-bounds index into an SDK array
// raises, for example a published function reading an argument the caller did not pass.
#pragma once

#include "strclass.h"

namespace MaxSDK::Util {

class CoreExport Exception {
public:
    explicit Exception(const MSTR& message) : message_(message) {}
    virtual ~Exception();
    virtual const MCHAR* GetMessage() const { return message_.data(); }

private:
    MSTR message_;
};

class CoreExport OutOfRangeException : public Exception {
public:
    using Exception::Exception;
    ~OutOfRangeException() override;
};

} // namespace MaxSDK::Util
