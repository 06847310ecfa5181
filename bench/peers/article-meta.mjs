// Reads the meta tags of HTML pages as the tonight screen's article cell does, with cheerio:
// node article-meta.mjs page.html... prints a JSON array, one object per page, with the
// "content" of the first element of each property (null when there is none).
import { readFileSync } from 'node:fs';
import * as cheerio from 'cheerio';

const properties = ['og:title', 'og:description', 'og:image', 'article:published_time'];
const pages = process.argv.slice(2).map((path) => {
  const $ = cheerio.load(readFileSync(path, 'utf8'));
  const out = {};
  for (const property of properties) {
    const element = $(`meta[property="${property}"]`).first();
    out[property] = element.length ? (element.attr('content') ?? null) : null;
  }
  return out;
});
process.stdout.write(JSON.stringify(pages));
