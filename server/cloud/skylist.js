// The ".skylist" text of an observing list: the settings-tree document that the application
// imports when a ".skylist" file is opened. One "SkyObject" object per entry, in the list's own
// order, naming the entry's catalogue place, its names and designations and its type, so that the
// importing installation finds the object again even when its catalogues were rebuilt since.
'use strict';

const VERSION_KEY = 'ZenitharaObservingListVersion';
const VERSION = '3.0';
const SORT_KEYS = [
  'Default Order', 'Proper Name', 'Catalog Number', 'Number then Name', 'Visual Magnitude',
  'Distance', 'Right Ascension', 'Declination', 'Azimuth', 'Altitude',
  'Constellation', 'Rise Time', 'Set Time', 'Transit Time', 'Date',
];
// Bounds on what one document holds, whatever a record carries.
const MAX_ENTRIES = 100000;
const MAX_TEXT = 4096;

// A value as the tree's reader takes it back: line breaks and backslashes escaped, and a value
// that would read as the start of an object kept a value by a final lone backslash.
function escapeValue(text) {
  const escaped = text.replace(/\\/g, '\\\\').replace(/\n/g, '\\n').replace(/\r/g, '\\r');
  return escaped === 'BeginObject' ? `${escaped}\\` : escaped;
}

function textOf(value) {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value !== 'string') return '';
  return value.length > MAX_TEXT ? '' : value;
}

function pieces(value) {
  return textOf(value).split('%%').map(p => p.trim()).filter(p => p !== '' && !p.includes('\0'));
}

// "file,region,index" when all three are whole numbers; null otherwise.
function placeOf(entry) {
  const parts = [entry.file, entry.region, entry.index].map(textOf);
  return parts.every(p => /^\d{1,10}$/.test(p)) ? parts.join(',') : null;
}

// The entries of the record's own page and of its further pages, each a dictionary, ordered by
// "sortOrder" (entries without one by their position key), equal places keeping their order.
function orderedEntries(pages) {
  const entries = [];
  for (const skyObjects of pages) {
    if (!skyObjects || typeof skyObjects !== 'object' || Array.isArray(skyObjects)) continue;
    for (const [key, entry] of Object.entries(skyObjects)) {
      if (!entry || typeof entry !== 'object' || Array.isArray(entry)) continue;
      const order = Number(textOf(entry.sortOrder) || key);
      entries.push({ entry, order: Number.isFinite(order) ? order : Number.MAX_SAFE_INTEGER, seen: entries.length });
      if (entries.length >= MAX_ENTRIES) break;
    }
  }
  entries.sort((a, b) => a.order - b.order || a.seen - b.seen);
  return entries.map(e => e.entry);
}

// The document of a list whose record holds sortType and skyObjects, with the skyObjects of its
// further pages.
function skylistText(sortType, pages) {
  const lines = [`${VERSION_KEY}=${VERSION}`];
  const sortKey = Number.isInteger(sortType) && sortType >= 0 && sortType < SORT_KEYS.length ? SORT_KEYS[sortType] : '';
  lines.push(`SortedBy=${sortKey}`);
  orderedEntries(pages).forEach((entry, position) => {
    const values = [];
    const place = placeOf(entry);
    if (place) values.push(['ObjectID', place]);
    const names = pieces(entry.commonNames);
    if (names.length === 0 && textOf(entry.name) !== '') names.push(textOf(entry.name));
    for (const name of names) values.push(['CommonName', name]);
    for (const number of pieces(entry.catalogNumbers)) values.push(['CatalogNumber', number]);
    const type = textOf(entry.type);
    if (type !== '' && !/^\d+$/.test(type)) values.push(['Type', type]);
    values.push(['DefaultIndex', String(position)]);
    lines.push('SkyObject=BeginObject');
    for (const [name, value] of values) lines.push(`\t${name}=${escapeValue(value)}`);
    lines.push('EndObject=SkyObject');
  });
  return `${lines.join('\n')}\n`;
}

module.exports = { skylistText, SORT_KEYS };
