// The record classes of the user cloud that belong to one user each, and their schema: every
// record carries its owner ("user"), the soft-delete mark ("deleted") and the identity made on
// the device ("uuid") beside the fields of its class (fields.js); only signed-in users reach them.
// Fields are declared here, at start, with their types; clients cannot add any.
'use strict';
const { recordFields, SKY_EVENT } = require('./fields');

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

// Classes whose records everybody may read while their owner shares them ("relayoing"); the
// owner alone writes them.
const PUBLIC_READ_CLASSES = new Set(['ObservingStatus']);
// Fields that only the owner reads, even of a record everybody may read (cloud/main.js takes them
// out of what others read; the owner still queries by them, which protected fields would refuse).
const OWNER_ONLY_FIELDS = ['installationId', 'user'];

const signedIn = { requiresAuthentication: true };
const masterOnly = {};

// Class-level permissions: who lists and counts, who reads one record, who creates, who changes
// and deletes; only the master key adds fields.
function permissions({ list = masterOnly, get = list, create = masterOnly, write = create, protectedFields = {} }) {
  return { find: list, count: list, get, create, update: write, delete: write, addField: masterOnly, protectedFields };
}

const definitions = [
  ...USER_CLASSES.map(className => ({
    className,
    fields: recordFields(className),
    classLevelPermissions: permissions({ list: signedIn, create: signedIn }),
  })),
  // Public copies made by the "Share" function: readable by all, written only by the server.
  {
    className: 'SharedRecord',
    fields: {
      sharedClassName: { type: 'String' },
      data: { type: 'Object' },
      sharedBy: { type: 'Pointer', targetClass: '_User' },
    },
    classLevelPermissions: permissions({ get: { '*': true }, protectedFields: { '*': ['sharedBy'] } }),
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
    classLevelPermissions: permissions({ list: signedIn }),
  },
  // The sky events the maker publishes: read by signed-in users, written only with the master key.
  {
    className: 'StaticSavedSkyEvent',
    fields: SKY_EVENT,
    classLevelPermissions: permissions({ list: signedIn }),
  },
  // The picture of the day, one record per day as the picture site publishes it (the tonight
  // screen reads the newest): read by everybody, signed in or not, written only with the master
  // key. "user" is the author's name on the picture site, not an account of this server.
  {
    className: 'AstrobinImageOfTheDay',
    fields: {
      image_of_day_date: { type: 'String' },
      title: { type: 'String' },
      description: { type: 'String' },
      user: { type: 'String' },
      real_name: { type: 'String' },
      license_name: { type: 'String' },
      hash: { type: 'String' },
      cdn_url_regular: { type: 'String' },
      cdn_url_hd: { type: 'String' },
      imaging_telescopes: { type: 'Array' },
      ra: { type: 'Number' },
      dec: { type: 'Number' },
      w: { type: 'Number' },
      h: { type: 'Number' },
      pixscale: { type: 'Number' },
      orientation: { type: 'Number' },
    },
    classLevelPermissions: permissions({ list: { '*': true } }),
  },
  // Roles are made with the master key only; signed-in users may read them.
  {
    className: '_Role',
    fields: {},
    classLevelPermissions: permissions({ list: signedIn }),
  },
  // A device's installation is registered by a signed-in user; only the server lists them.
  {
    className: '_Installation',
    fields: {},
    classLevelPermissions: permissions({ get: signedIn, create: signedIn }),
  },
  // The observers' statistics (cloud/statistics.js): read by everybody, written by the server.
  {
    className: 'ObservingStatusStatistics',
    fields: {
      totalActiveObservers: { type: 'Number' },
      activeObservations: { type: 'Array' },
      hourlyObservations: { type: 'Array' },
      dailyObservations: { type: 'Array' },
    },
    classLevelPermissions: permissions({ list: { '*': true } }),
  },
  // When each user's status last named each object (the hourly and daily statistics); the
  // server's alone.
  {
    className: 'ObservingStatusTargetSeen',
    fields: {
      userId: { type: 'String' },
      key: { type: 'String' },
      target: { type: 'Object' },
      seenAt: { type: 'Date' },
    },
    classLevelPermissions: permissions({}),
  },
  // Who follows which shared observing status; kept by the server alone.
  {
    className: 'ObservingStatusFollower',
    fields: {
      status: { type: 'Pointer', targetClass: 'ObservingStatus' },
      follower: { type: 'Pointer', targetClass: '_User' },
    },
    classLevelPermissions: permissions({}),
  },
];

function addFieldTo(schema, name, field) {
  if (field.type === 'Pointer') schema.addPointer(name, field.targetClass);
  else schema.addField(name, field.type);
}

// Makes the classes that are missing, adds the declared fields that a class lacks and sets every
// class's permissions, at each start. A stored field whose type differs from the declared one is
// reported (its records were saved with it) and left as it is.
async function ensureSchemas() {
  for (const { className, fields, classLevelPermissions } of definitions) {
    const schema = new Parse.Schema(className);
    let stored = null;
    try {
      stored = await schema.get();
    } catch (err) {
      if (err.code !== Parse.Error.INVALID_CLASS_NAME) throw err;
    }
    schema.setCLP(classLevelPermissions);
    if (!stored) {
      for (const [name, field] of Object.entries(fields)) addFieldTo(schema, name, field);
      await schema.save();
      continue;
    }
    for (const [name, field] of Object.entries(fields)) {
      const have = stored.fields[name];
      if (!have) addFieldTo(schema, name, field);
      else if (have.type !== field.type || (have.targetClass || null) !== (field.targetClass || null))
        console.warn(`${className}.${name} is stored as ${have.type}, declared as ${field.type}`);
    }
    await schema.update();
  }
}

// The declared fields of a class, or null for a class that declares none here.
function declaredFields(className) {
  const definition = definitions.find(d => d.className === className);
  return definition ? definition.fields : null;
}

// The order in which a device pulls a user's records, page after page: by update time, then
// identifier. The name is the class's own (PostgreSQL names indexes per schema, not per table). An
// index of that name with its columns in another order (the storage adapter sorts the names it is
// given) is made again.
const PULL_ORDER = ['user', 'updatedAt', 'objectId'];
async function ensurePullIndexes(adapter) {
  const columns = PULL_ORDER.map(name => `"${name}"`).join(', ');
  for (const className of USER_CLASSES) {
    const name = `${className}_user_updatedAt`;
    const found = await adapter._client.oneOrNone('SELECT indexdef FROM pg_indexes WHERE indexname = $1', [name]);
    if (found && found.indexdef.includes(`(${columns})`)) continue;
    if (found) await adapter._client.none('DROP INDEX $1:name', [name]);
    await adapter._client.none(`CREATE INDEX IF NOT EXISTS $1:name ON $2:name (${columns})`, [name, className]);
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
  // One follower record per status and user: follows made twice at once (before the key) go.
  const follower = definitions.find(d => d.className === 'ObservingStatusFollower');
  await adapter._client.none(
    `DELETE FROM "ObservingStatusFollower" a USING "ObservingStatusFollower" b
     WHERE a.status = b.status AND a.follower = b.follower AND a."objectId" > b."objectId"`
  );
  await adapter.ensureUniqueness('ObservingStatusFollower', { fields: follower.fields }, ['status', 'follower']);
}

module.exports = {
  USER_CLASSES,
  PUBLIC_READ_CLASSES,
  OWNER_ONLY_FIELDS,
  definitions,
  declaredFields,
  ensureSchemas,
  ensureCreationKeys,
  ensurePullIndexes,
};
