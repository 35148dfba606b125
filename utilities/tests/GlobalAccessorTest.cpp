/*
 * Checks that GlobalAccessor reaches an object without keeping it alive: initialize returns the
 * owning pointer, and Ptr() throws once that owner is gone. The instance is shared by all users of
 * the type, so each case ends with clear().
 */
#include "utilities/GlobalAccessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Manager {
    explicit Manager(std::string name) : name(std::move(name)) {}
    std::string name;
};

using Accessor = Utilities::GlobalAccessor<Manager>;

} // namespace

TEST(GlobalAccessorTest, PtrReachesTheObjectOnlyWhileItsOwnerKeepsIt)
{
    auto owner = Accessor::initialize("first");
    EXPECT_EQ(Accessor::Ptr(), owner);
    // The newer object takes over although the first owner still holds its own.
    auto replacement = Accessor::initialize("second");
    EXPECT_EQ(Accessor::Ptr()->name, "second");
    replacement.reset();
    try {
        Accessor::Ptr();
        FAIL() << "an expired instance was handed out";
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "Instance has expired");
    }
    Accessor::clear();
}

TEST(GlobalAccessorTest, ConcurrentReadersSeeTheObjectOrTheExpiry)
{
    auto owner = Accessor::initialize("shared");
    std::vector<std::thread> readers;
    std::atomic<int> seen{0};
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&seen] {
            for (int n = 0; n < 1000; ++n) {
                try {
                    if (Accessor::Ptr()->name == "shared") {
                        ++seen;
                    }
                } catch (const Utilities::Exception&) {
                }
            }
        });
    }
    // Dropped while the readers may still run, so each read meets either the object or the
    // exception. The number seen is not checked, as the reset may come before any read.
    owner.reset();
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_THROW(Accessor::Ptr(), Utilities::Exception);
    Accessor::clear();
}
