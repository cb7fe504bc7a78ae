// The listing cache of host directories (see listing_cache.h).
//
// Only settled stamps are kept (see ListDirectoryStamped), so a directory
// changed within the last moments is always read again.
#include "machine/listing_cache.h"

#include "machine/host_fs.h"

namespace machine::internal {

namespace {

constexpr int kCachedListings = 8;
struct CachedListing {
    std::string directory;
    host::DirectoryStamp stamp;  // known only for a reading that may be used again
    std::vector<std::string> names;
};
struct ListingCache {
    CachedListing listings[kCachedListings];
    CachedListing fresh;  // the last reading, when it may not be kept
    int next = 0;
};
ListingCache listingCache;

}  // namespace

const std::vector<std::string>* DirectoryNames(const std::string& directory) {
    for (CachedListing& cached : listingCache.listings) {
        if (cached.stamp.known && cached.directory == directory) {
            if (host::StampOf(directory) == cached.stamp) {
                return &cached.names;
            }
            cached = CachedListing{};
            break;
        }
    }
    CachedListing reading;
    bool settled = false;
    if (!host::ListDirectoryStamped(directory, &reading.names, &reading.stamp, &settled)) {
        return nullptr;
    }
    reading.directory = directory;
    if (!settled || !reading.stamp.known) {
        reading.stamp = host::DirectoryStamp{};
        listingCache.fresh = std::move(reading);
        return &listingCache.fresh.names;
    }
    CachedListing& slot = listingCache.listings[listingCache.next];
    listingCache.next = (listingCache.next + 1) % kCachedListings;
    slot = std::move(reading);
    return &slot.names;
}

void ResetListingCache() {
    listingCache = ListingCache{};
}

}  // namespace machine::internal
