// The local development host: the Vite server on this machine, never the desktop's own address
// (tourvane://localhost/ also names "localhost").
const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]', '::1']);

export function isDevelopmentHost(location: { protocol: string; hostname: string }): boolean {
  return (location.protocol === 'http:' || location.protocol === 'https:') && LOCAL_HOSTS.has(location.hostname);
}
