#include "CSkyDataRecords.h"

#include "CSkyObject.h"
#include "CStar.h"
#include "SkyObjects.h"

namespace {

// Variable-length records begin with their type code; fixed-length records are stars, read in the
// compact or full form their length selects.
CSkyObject* DecodeRecord(const uint8_t* bytes, size_t length, bool fixedStar, bool swap, size_t* consumed)
{
    *consumed = 0;
    if (!bytes || length == 0) return nullptr;
    CSkyObject* object = CreateSkyObject(fixedStar ? int(kTypeStar) : int(bytes[0]));
    if (!object) return nullptr;
    CStar* star = fixedStar ? AsStar(object) : nullptr;
    *consumed = star ? star->readFixedLengthRecord(bytes, length, swap) : object->readRecord(bytes, length, swap);
    return object;
}

void ReleaseObject(CSkyObject* object) { delete object; }
int ObjectType(CSkyObject* object) { return CSkyObject::getType(object); }

const SkyRecordCodec kBuiltInCodec = {DecodeRecord, ReleaseObject, ObjectType, GetObjectNames, GetObjectCatalogNumbers};
const SkyRecordCodec* gCodec = &kBuiltInCodec;

}  // namespace

const SkyRecordCodec& GetSkyRecordCodec() { return *gCodec; }

void SetSkyRecordCodec(const SkyRecordCodec* codec) { gCodec = codec ? codec : &kBuiltInCodec; }
