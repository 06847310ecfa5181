// The fields of every record class of the user cloud, with their types, as the application's
// record classes write them. The server declares all of them at start and lets no client add
// others: a field's type is fixed here, never by the first record that happens to carry it.
'use strict';

const pointer = targetClass => ({ type: 'Pointer', targetClass });
const text = { type: 'String' };
const number = { type: 'Number' };
const flag = { type: 'Boolean' };
const object = { type: 'Object' };
const list = { type: 'Array' };
const place = { type: 'GeoPoint' };

// Every record: its owner, the soft-delete mark, the identity made on the device, and its place
// in an ordered collection.
const COMMON = {
  user: pointer('_User'),
  deleted: flag,
  uuid: text,
  sortOrder: number,
};

const settingsEntry = {
  title: text,
  fileDescription: text,
  skysetData: text,
  revision: number,
  locked: flag,
};

const site = {
  name: text,
  location: place,
  elevation: number,
  timezone: number,
  // The fields of the record layer's own site records.
  title: text,
  note: text,
  latitude: number,
  longitude: number,
};

const equipmentLink = pointer('Equipment');

// A sky event: the user's saved ones and the maker's published ones ("StaticSavedSkyEvent").
const SKY_EVENT = {
  type: number,
  subType: number,
  title: text,
  eventDescription: text,
  skyObjects: object,
  jdStart: number,
  jdEnd: number,
  jdMax: number,
  latLonMax: place,
  elevationMax: number,
  image: text,
  imageURL: text,
  kmlFilePath: text,
  kmlFileURL: text,
  shapeFilePath: text,
  shapeFileURL: text,
  descriptiveHTMLURL: text,
  skysetData: text,
};

const RECORD_FIELDS = {
  UserSavedSettingsListEntry: settingsEntry,
  SavedSettings: settingsEntry,
  UserObservingSite: site,
  ObservingSite: site,
  UserClientInfo: {
    clients: text,
    excludeFromStatistics: flag,
    protectedName: text,
    homeSite: pointer('ObservingSite'),
  },
  EquipmentSettings: {
    name: text,
    deviceType: text,
    deviceAdHocSSID: text,
    deviceProtocolType: number,
    deviceConnectionType: number,
    deviceAutoDetectType: number,
    deviceCommURL: text,
    deviceCommIPAddress: text,
    deviceCommPortNum: number,
    deviceNameAlpacaINDI: text,
    deviceUUIDAlpacaINDI: text,
    scopeWirloName: text,
    scopeMountType: number,
    scopeSendTimeAndLocation: flag,
    scopeReadoutRate: number,
    scopeTimeoutSecs: number,
    scopeRAEncoderTicksPerRev: number,
    scopeDecEncoderTicksPerRev: number,
    scopeQueryEncoderTicks: flag,
    scopeFocusMotorRate: number,
    scopeFocusMotorPosition: number,
    scopeFocusMotorPositionMin: number,
    scopeFocusMotorPositionMax: number,
    scopeMotionRate: number,
    scopeReverseNS: flag,
    scopeReverseEW: flag,
    scopeParked: flag,
    scopeParkAzm: number,
    scopeParkAlt: number,
    scopeVexoUseAccessPoint: flag,
    scopeQVTelescopeModel: number,
    scopeQVTrackingRate: number,
    scopeQVTrackRAOnly: flag,
    scopeQVSlewLimitMin: number,
    scopeQVSlewLimitMax: number,
    scopeQVAlignmentType: number,
    scopeQVWedgeAlignment: flag,
    scopeQVCordWrapEnabled: flag,
    scopeQVHibernateEnabled: flag,
    scopeQVHomePositionRA: number,
    scopeQVHomePositionDec: number,
    scopeQVLumisightCalRequired: flag,
    scopeQVLumisightWedgeEnabled: flag,
    scopeQVLumisightUsePreciseGoto: flag,
  },
  Equipment: {
    type: text,
    name: text,
    make: text,
    properties: object,
    staticEquipment: pointer('StaticEquipment'),
  },
  FOVIndicator: {
    name: text,
    fovOn: flag,
    useCustomFOV: flag,
    customFOV: number,
    customFOVHeight: number,
    rotationAngle: number,
    rotationCoords: number,
    colorRed: number,
    colorGreen: number,
    colorBlue: number,
    telescope: equipmentLink,
    eyepiece: equipmentLink,
    camera: equipmentLink,
    guideChip: equipmentLink,
    barlowReducer: equipmentLink,
    binoculars: equipmentLink,
  },
  SkyObjectImage: {
    skyObject: object,
    appleAssetID: text,
    centerJ2000: place,
    widthRadians: number,
    heightRadians: number,
    rotationRadians: number,
    imageMetadata: object,
    thumbnail: text,
    favorite: flag,
  },
  ImagingSchedule: {
    title: text,
    listDescription: text,
    skyObjects: object,
    sortType: number,
    shutDownScopeAfterListExecuted: flag,
    autofocusAfterEachObject: flag,
    hasAlreadyBeenRun: flag,
  },
  ObservingList: {
    title: text,
    listDescription: text,
    skyObjects: object,
    sortType: number,
    objects: list,
  },
  ObservingListAux: {
    observingList: pointer('ObservingList'),
    skyObjects: object,
  },
  ObservingSession: {
    name: text,
    startJD: number,
    endJD: number,
    comments: text,
    site: pointer('ObservingSite'),
  },
  SkyObjectObservation: {
    skyObject: object,
    session: pointer('ObservingSession'),
    observingList: pointer('ObservingList'),
    equipment: object,
    beginJD: number,
    endJD: number,
    seeing: number,
    faintestStar: number,
    skyQuality: number,
    comments: text,
  },
  SavedSkyEvent: SKY_EVENT,
  ObservingStatus: {
    client: text,
    installationId: text,
    coords: place,
    observing: flag,
    observingType: number,
    observedSkyObject: object,
    relayoing: flag,
    followerCount: number,
    screenName: text,
  },
};

// The declared fields of a record class: the common ones and its own.
function recordFields(className) {
  return { ...COMMON, ...(RECORD_FIELDS[className] || {}) };
}

module.exports = { RECORD_FIELDS, SKY_EVENT, recordFields };
