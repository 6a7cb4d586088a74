// Records keep client-made ids, also those written straight to the backend.
export { newRecordId as newId } from '../../store/records';
