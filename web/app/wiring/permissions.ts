// Roles and module access as the app folder needs them (web/backend/permissions). The module guard
// also asks the reachability verdict, which decides whether it checks at all.
export {
  canAccessModule,
  invalidateModuleAccessCache,
  isPrivilegedUser,
  resolveModuleAccessBatch,
  type ModuleAccessResult,
} from '../../backend/permissions';
export { canReachNetwork } from '../../backend/reachability';
