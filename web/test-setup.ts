// Every unit test gets a fresh in-memory IndexedDB, as the browser store expects one.
import 'fake-indexeddb/auto';
