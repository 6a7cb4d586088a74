// A loopback stand-in for the two exchange-rate services: latest rates per base currency under /latest/,
// and rates of a day under /dated/ (a weekend day answers the Friday before, as the real services do).
import { createServer } from 'node:http';

const LATEST = { EUR: { GBP: 0.85, USD: 1.1 } };
const DATED = { '2025-06-06': 0.8512 };

function workingDay(day) {
  const moment = new Date(day + 'T00:00:00Z');
  const back = { 0: 2, 6: 1 }[moment.getUTCDay()] ?? 0;
  return new Date(moment.getTime() - back * 86_400_000).toISOString().slice(0, 10);
}

export async function startRateFakes() {
  const asked = [];
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://fake');
    asked.push(url.pathname + url.search);
    const json = (status, body) => {
      response.writeHead(status, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
      response.end(JSON.stringify(body));
    };
    const latest = url.pathname.match(/^\/latest\/([A-Z]{3})$/);
    if (latest) return LATEST[latest[1]] ? json(200, { base: latest[1], rates: LATEST[latest[1]] }) : json(404, {});
    const dated = url.pathname.match(/^\/dated\/(\d{4}-\d{2}-\d{2})$/);
    if (dated && url.searchParams.get('from') === 'EUR') {
      const day = workingDay(dated[1]);
      const to = url.searchParams.get('to');
      return DATED[day] ? json(200, { date: day, rates: { [to]: DATED[day] } }) : json(404, {});
    }
    json(404, {});
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    asked,
    settings: { TOURVANE_LATEST_RATES_URL: `${base}/latest`, TOURVANE_DATED_RATES_URL: `${base}/dated` },
    close: () => new Promise((done) => server.close(done)),
  };
}
