// The record classes of the user cloud that belong to one user each, and their schema: every
// record carries its owner ("user"), the soft-delete mark ("deleted") and the identity made on
// the device ("uuid"); only signed-in users reach them.
'use strict';

const USER_CLASSES = [
  'UserSavedSettingsListEntry',
  'SavedSettings',
  'UserObservingSite',
  'ObservingSite',
  'UserClientInfo',
  'EquipmentSettings',
  'Equipment',
  'FOVIndicator',
  'SkyObjectImage',
  'ImagingSchedule',
  'ObservingList',
  'ObservingListAux',
  'ObservingSession',
  'SkyObjectObservation',
  'SavedSkyEvent',
  'ObservingStatus',
];

// Classes whose records everybody may read (the owner alone writes them).
const PUBLIC_READ_CLASSES = new Set(['ObservingStatus']);

const signedIn = { requiresAuthentication: true };
const masterOnly = {};

const definitions = [
  ...USER_CLASSES.map(className => ({
    className,
    fields: {
      user: { type: 'Pointer', targetClass: '_User' },
      deleted: { type: 'Boolean' },
      uuid: { type: 'String' },
    },
    indexes: { user_updatedAt: { user: 1, updatedAt: 1 } },
    classLevelPermissions: {
      find: signedIn,
      count: signedIn,
      get: signedIn,
      create: signedIn,
      update: signedIn,
      delete: signedIn,
      addField: { '*': true },
      protectedFields: {},
    },
  })),
  // Public copies made by the "Share" function: readable by all, written only by the server.
  {
    className: 'SharedRecord',
    fields: {
      sharedClassName: { type: 'String' },
      data: { type: 'Object' },
      sharedBy: { type: 'Pointer', targetClass: '_User' },
    },
    classLevelPermissions: {
      find: masterOnly,
      count: masterOnly,
      get: { '*': true },
      create: masterOnly,
      update: masterOnly,
      delete: masterOnly,
      addField: masterOnly,
      protectedFields: { '*': ['sharedBy'] },
    },
  },
  // The equipment catalogue that the user's items link to ("staticEquipment"): read by signed-in
  // users, written only with the master key.
  {
    className: 'StaticEquipment',
    fields: {
      type: { type: 'String' },
      name: { type: 'String' },
      make: { type: 'String' },
      properties: { type: 'Object' },
    },
    classLevelPermissions: {
      find: signedIn,
      count: signedIn,
      get: signedIn,
      create: masterOnly,
      update: masterOnly,
      delete: masterOnly,
      addField: masterOnly,
      protectedFields: {},
    },
  },
  // Who follows which shared observing status; kept by the server alone.
  {
    className: 'ObservingStatusFollower',
    fields: {
      status: { type: 'Pointer', targetClass: 'ObservingStatus' },
      follower: { type: 'Pointer', targetClass: '_User' },
    },
    classLevelPermissions: {
      find: masterOnly,
      count: masterOnly,
      get: masterOnly,
      create: masterOnly,
      update: masterOnly,
      delete: masterOnly,
      addField: masterOnly,
      protectedFields: {},
    },
  },
];

// Makes the classes that are missing and sets every class's permissions, at each start. Fields
// other than those defined here are added as records bring them.
async function ensureSchemas() {
  for (const { className, fields, indexes, classLevelPermissions } of definitions) {
    const schema = new Parse.Schema(className);
    let exists = true;
    try {
      await schema.get();
    } catch (err) {
      if (err.code !== Parse.Error.INVALID_CLASS_NAME) throw err;
      exists = false;
    }
    schema.setCLP(classLevelPermissions);
    if (exists) {
      await schema.update();
      continue;
    }
    for (const [name, field] of Object.entries(fields)) {
      if (field.type === 'Pointer') schema.addPointer(name, field.targetClass);
      else schema.addField(name, field.type);
    }
    for (const [name, index] of Object.entries(indexes || {})) schema.addIndex(name, index);
    await schema.save();
  }
}

// One record per user and uuid. The device makes a record's uuid before its first upload; when
// the server stored an upload but its answer never reached the device (a crash, a dropped
// connection), the device sends the same record again, and the index refuses the second copy
// (DUPLICATE_VALUE), after which the device takes the stored record's identifier.
async function ensureCreationKeys(adapter) {
  for (const className of USER_CLASSES) {
    const { fields } = definitions.find(d => d.className === className);
    try {
      await adapter.ensureUniqueness(className, { fields }, ['user', 'uuid']);
    } catch (err) {
      if (err.code !== Parse.Error.DUPLICATE_VALUE) throw err;
      console.warn(`${className}: records stored twice under one uuid; repeated uploads are not refused`);
    }
  }
}

module.exports = { USER_CLASSES, PUBLIC_READ_CLASSES, definitions, ensureSchemas, ensureCreationKeys };
