// Loopback stand-ins for the outside map services: a geocoder answering known cities, a road router
// answering every leg as 160934.4 m along a straight line, and a tile server of plain grey tiles. The first two
// are front-end build settings (`settings`); the tiles are the backend's maps provider (`backendSettings`, for
// a server started with startExtraServer).
import { createServer } from 'node:http';
import { crc32, deflateSync } from 'node:zlib';

const PLACES = {
  leeds: [53.8008, -1.5491],
  york: [53.959, -1.0815],
  sheffield: [53.3811, -1.4701],
  paris: [48.8566, 2.3522],
  berlin: [52.52, 13.405],
};

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const check = Buffer.alloc(4);
  check.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, check]);
}

/** A 256 × 256 PNG of one grey. */
function greyTile() {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(256, 0);
  header.writeUInt32BE(256, 4);
  header.set([8, 0, 0, 0, 0], 8); // 8-bit greyscale
  const rows = Buffer.alloc(257 * 256, 0xc8);
  for (let y = 0; y < 256; y++) rows[y * 257] = 0;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

export async function startMapFakes() {
  const tile = greyTile();
  const asked = { geocoder: [], router: [] };
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://fake');
    const json = (body) => {
      response.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
      response.end(JSON.stringify(body));
    };
    if (url.pathname === '/search') {
      const query = (url.searchParams.get('q') ?? '').toLowerCase();
      asked.geocoder.push(query);
      const hit = Object.entries(PLACES).find(([city]) => query.includes(city));
      return json(hit ? [{ lat: String(hit[1][0]), lon: String(hit[1][1]) }] : []);
    }
    const route = url.pathname.match(/^\/route\/v1\/driving\/([-\d.]+),([-\d.]+);([-\d.]+),([-\d.]+)$/);
    if (route) {
      asked.router.push(url.pathname);
      const [, lng1, lat1, lng2, lat2] = route.map(Number);
      return json({ code: 'Ok', routes: [{ distance: 160934.4, geometry: { type: 'LineString', coordinates: [[lng1, lat1], [lng2, lat2]] } }] });
    }
    if (url.pathname.startsWith('/tiles/')) {
      response.writeHead(200, { 'content-type': 'image/png', 'access-control-allow-origin': '*' });
      return response.end(tile);
    }
    response.writeHead(404).end();
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    asked,
    settings: {
      TOURVANE_GEOCODER_URL: `${base}/search`,
      TOURVANE_ROAD_ROUTING_URL: base,
    },
    backendSettings: { TOURVANE_MAPS_PROVIDER_URL: `${base}/tiles/{z}/{x}/{y}.png`, TOURVANE_MAPS_PROVIDER_KEY: '' },
    close: () => new Promise((done) => server.close(done)),
  };
}
